/*
 * Sets up libxml2 once per process: initialises the parser, then installs a loader that returns no
 * input for every external entity request.
 */
#include "platform/xml/outside_xml.h"

#include <libxml/parserInternals.h>

#include <mutex>

namespace xmlinput {
namespace {

xmlParserInputPtr refuseEveryEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

}  // namespace

void prepareXmlParser() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseEveryEntity);
    });
}

}  // namespace xmlinput
