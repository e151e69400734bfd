// libxml2 for XML that comes from outside (podcast feeds, OPML files, the station directories'
// answers): set up once for the whole process so that no parse ever loads anything, since an
// entity loader that refuses everything stands in for libxml2's own (no external entity, no
// DTD, no file, no network). Every reader of such XML calls prepareXmlParser() first and
// parses with at least kOutsideXmlOptions.
#pragma once

#include <libxml/parser.h>

namespace xmlinput {

// Any thread, before each parse; only the first call does anything.
void prepareXmlParser();

// Recover what can be read, never the network, nothing printed on errors or warnings.
inline constexpr int kOutsideXmlOptions = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

}  // namespace xmlinput
