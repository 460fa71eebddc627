# Writes OUTPUT: a C++ file defining `std::string_view NAMESPACE::SYMBOL()` that returns the
# bytes of INPUT. Bytes go as hex so no character of the text needs escaping.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}
"// Generated from ${INPUT}; do not edit.
#include <string_view>
namespace ${NAMESPACE} {
static const char data[] = {${bytes} 0};
std::string_view ${SYMBOL}() { return {data, ${size}}; }
} // namespace ${NAMESPACE}
")
