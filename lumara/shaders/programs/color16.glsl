// 5-5-5-1 colours and the 8-bit rounding of colour channels.
#ifndef COLOR16_GLSL
#define COLOR16_GLSL

float widen5(uint c) {
    return float((c << 3) | (c >> 2)) / 255.0;
}

vec4 colorFromRGBA16(uint v) {
    return vec4(widen5((v >> 11) & 31u), widen5((v >> 6) & 31u), widen5((v >> 1) & 31u), float(v & 1u));
}

vec4 colorFromIA16(uint v) {
    const float i = float((v >> 8) & 0xFFu) / 255.0;
    return vec4(i, i, i, float(v & 0xFFu) / 255.0);
}

// A channel clamped to 0 to 1 as a byte, rounded to even.
uint channelByte(float c) {
    return uint(roundEven(clamp(c, 0.0, 1.0) * 255.0));
}

// The coverage bit kept in a 16-bit colour: bit 2 of the alpha, scaled to the target's precision.
uint alphaBit(float alpha, bool usesHDR) {
    const float scale = usesHDR ? 65535.0 : 255.0;
    return (uint(roundEven(clamp(alpha, 0.0, 1.0) * scale)) & 7u) >> 2;
}

// The colour as the console's 16-bit word, each channel's top five bits.
uint rgba16FromColor(vec4 color, bool usesHDR) {
    const uint r = channelByte(color.r) >> 3;
    const uint g = channelByte(color.g) >> 3;
    const uint b = channelByte(color.b) >> 3;
    return (r << 11) | (g << 6) | (b << 1) | alphaBit(color.a, usesHDR);
}

#endif
