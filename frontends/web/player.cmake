# The web player inside a native build: when emscripten is installed, the
# player is built as its own CMake tree in build/web with the emscripten
# toolchain, and `lesson export --web` finds it there (bin/../web/player).
option(LPC_WEB_PLAYER "Build the web player when emscripten is installed" ON)
find_program(LPC_EMCMAKE emcmake)
find_file(LPC_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
          PATHS /usr/share/emscripten/cmake/Modules/Platform /usr/lib/emscripten/cmake/Modules/Platform NO_DEFAULT_PATH)
if(LPC_WEB_PLAYER AND LPC_EMSCRIPTEN_TOOLCHAIN)
  include(ExternalProject)
  # Debian's em++ runs under the system node and needs its module folder. Its
  # library cache lives under /usr/share; a user who cannot write there gets
  # a cache of the build's own (built once, a few minutes).
  set(web_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  execute_process(COMMAND test -w /usr/share/emscripten/cache RESULT_VARIABLE cache_ro)
  if(cache_ro)
    list(APPEND web_env EM_CACHE=${CMAKE_BINARY_DIR}/emscripten-cache)
  endif()
  ExternalProject_Add(web_player
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/web
    CMAKE_COMMAND ${web_env} ${CMAKE_COMMAND}
    CMAKE_ARGS -G Ninja -DCMAKE_TOOLCHAIN_FILE=${LPC_EMSCRIPTEN_TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
               -DLPC_WERROR=${LPC_WERROR}
    BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/web
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
  # Installed, `lesson export --web` finds it in share/lesson-pc/web.
  include(GNUInstallDirs)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/web/player/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lesson-pc/web)
elseif(LPC_WEB_PLAYER)
  message(STATUS "web player: emscripten not found, not built (apt-get install emscripten)")
endif()
