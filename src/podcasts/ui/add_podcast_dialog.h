// Add Podcast: a feed URL and an optional login for that one request.
#pragma once

#include "podcasts/feed_fetch.h"

#include <string>

class QWidget;

namespace podcasts {

struct AddPodcastRequest {
    std::string url;  // spaces and tabs trimmed from both ends
    Login login;
};

// Shows the dialog; false after Cancel. OK with an empty URL is refused with a message.
bool askAddPodcast(QWidget* owner, AddPodcastRequest& out);

}  // namespace podcasts
