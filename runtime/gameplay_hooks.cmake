#The gameplay hooks note the name - entry screen and read the cheats through input.
target_link_libraries(zanth_runtime PUBLIC zanth_input)
