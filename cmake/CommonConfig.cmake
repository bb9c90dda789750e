# One compile configuration for every target of the project: the program's
# libraries, the executable, the tests, the fuzzers and the benchmarks link
# vantrel_config and get the same warnings and Qt settings.
add_library(vantrel_config INTERFACE)
target_compile_features(vantrel_config INTERFACE cxx_std_20)
target_compile_options(vantrel_config INTERFACE
    -Wall -Wextra -Wpedantic
    -Wshadow
    -Wnon-virtual-dtor
    -Wold-style-cast)
target_compile_definitions(vantrel_config INTERFACE
    # signals, slots and emit only as Q_SIGNALS, Q_SLOTS and Q_EMIT
    QT_NO_KEYWORDS
    # every connect names the object whose life bounds the connection
    # (honoured by Qt 6.7 and later; the code keeps to it on older Qt too)
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
