# The build tests run the real game-code translator over a small recipe.
if(TARGET N64Vexil)
  add_dependencies(firstrun_tests N64Vexil)
endif()
