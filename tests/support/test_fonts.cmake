# Every test sees exactly the fonts that the set-up installs (scripts/packages.txt), whatever else the machine
# has: a fontconfig configuration of its own, generated into the build tree, lists the font folders of those
# packages and nothing else, and ctest hands it to every test (and every program a test starts) through
# FONTCONFIG_FILE. The programs themselves keep the system's configuration.
#
# One folder a line; a font package added to scripts/packages.txt adds its folders here.
set(VELMORA_TEST_FONT_FOLDERS
    /usr/share/fonts/truetype/liberation2 # fonts-liberation2
    /usr/share/fonts/opentype/urw-base35 # fonts-urw-base35
    /usr/share/fonts/type1/urw-base35 # fonts-urw-base35
    /usr/share/fonts/X11/Type1 # fonts-urw-base35
    /usr/share/fonts/truetype/dejavu # fonts-dejavu-core
    /usr/share/fonts/truetype/droid # fonts-droid-fallback
    /usr/share/texmf/fonts/opentype/public/lm # fonts-lmodern
    /usr/share/fonts/truetype/crosextra # fonts-crosextra-carlito, fonts-crosextra-caladea
)

set(font_dirs "")
set(font_globs "")
foreach(folder ${VELMORA_TEST_FONT_FOLDERS})
  string(APPEND font_dirs "  <dir>${folder}</dir>\n")
  string(APPEND font_globs "      <glob>${folder}/*</glob>\n")
endforeach()
set(VELMORA_TEST_FONTS_CONF ${CMAKE_BINARY_DIR}/tests/fonts.conf)
set(VELMORA_TEST_FONTS_CACHE ${CMAKE_BINARY_DIR}/tests/fontconfig-cache)
configure_file(${CMAKE_CURRENT_LIST_DIR}/fonts.conf.in ${VELMORA_TEST_FONTS_CONF} @ONLY)

# ctest reads this before it starts any test: the variable reaches every test process.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/test_fonts_environment.cmake
     "set(ENV{FONTCONFIG_FILE} \"${VELMORA_TEST_FONTS_CONF}\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/test_fonts_environment.cmake)
