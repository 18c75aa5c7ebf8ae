# Areas of the runtime bind their host table entries from static initialisers in their own files, which
# nothing else may reference. Link every object of the runtime library into whatever links it, so no
# binding is dropped. The option lands before the ordinary library list, so the archive's later plain
# mention adds nothing twice.
target_link_options(zanth_runtime INTERFACE
                    "LINKER:--whole-archive" "$<TARGET_FILE:zanth_runtime>" "LINKER:--no-whole-archive")
