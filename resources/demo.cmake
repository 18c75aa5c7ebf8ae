# The demo game and its ROMs (resources/demo).
include(${CMAKE_CURRENT_LIST_DIR}/demo/demo.cmake)
