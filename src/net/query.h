// Query strings for web-service requests.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Form-style encoding of UTF-8 text: letters, digits and "-._~" stay, a space becomes "+",
// every other byte is written "%XX" (upper-case hex), so a character of several bytes keeps
// all of them ("é" -> "%C3%A9").
std::string encodeQueryComponent(std::string_view text);

// `url` with "name=value" pairs appended, encoded, after "?" (or "&" when it has a query).
std::string withQuery(std::string url, const QueryPairs& pairs);

// "name=value&..." encoded, for an application/x-www-form-urlencoded body.
std::string formEncode(const QueryPairs& pairs);

}  // namespace net
