# Settings every target of the project shares: warnings, definitions, include roots.
add_library(tivelmar_common INTERFACE)
target_compile_options(tivelmar_common INTERFACE -Wall -Wextra -Wpedantic)
# Headers are included by their path from src/ ("data/ttable.h").
target_include_directories(tivelmar_common INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(tivelmar_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_USE_QSTRINGBUILDER)

# Registers a Qt Test program with CTest, headless.
function(tivelmar_add_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tivelmar_common tivelmar_testsupport Qt6::Test)
    # Tests write their expected texts as plain string literals.
    target_compile_options(${name} PRIVATE -UQT_NO_CAST_FROM_ASCII -UQT_NO_CAST_TO_ASCII)
    add_test(NAME ${name} COMMAND ${name})
    # Tests choose their database themselves: no user setting or TIVELMAR_DATABASE of the machine reaches them.
    # The screen is a desk's usual one (the platform's own is 800 pixels square), so that every
    # window opens at its designed size.
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/screens/desk.json;TIVELMAR_DATABASE=;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
        TIMEOUT 300)
endfunction()
