#include "youtube/api_search.h"

namespace youtube {

SearchPage searchByApi(const std::string&, const std::string&, const std::string&, const std::atomic<bool>*) {
    return {};
}

}  // namespace youtube
