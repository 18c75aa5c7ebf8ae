// A source glslangValidator rejects: the output is never declared.
#version 450

void main() {
    outColor = vec4(1.0);
}
