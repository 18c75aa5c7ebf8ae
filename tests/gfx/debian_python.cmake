# The outside judges of the transform scan run on Debian's own Python, where the setup script puts
# numpy.
find_program(ZANTH_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
target_compile_definitions(gfx_tests PRIVATE ZANTH_DEBIAN_PYTHON="${ZANTH_DEBIAN_PYTHON}")
