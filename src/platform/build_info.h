// What this build is: the project's version (set once, in the top CMakeLists.txt) and the
// abbreviated id of the commit it was built from, both fixed when the build is configured.
#pragma once

namespace build {

const char* version();  // dotted decimal numbers, such as "1.0.0"
const char* commit();   // 7 lower-case hexadecimal digits; "" when built outside a git checkout

}  // namespace build
