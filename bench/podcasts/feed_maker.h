// A generated podcast feed of `episodes` items in the shape real feeds have (itunes: and
// podcast: extensions, HTML descriptions in CDATA).
#pragma once

#include <string>

// Builds the whole feed in one string by appending; with `episodes` at 0 or below the result is
// only the channel with its title and no items.
inline std::string makeFeed(int episodes) {
    std::string feed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
        "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\" "
        "xmlns:podcast=\"https://podcastindex.org/namespace/1.0\">\n<channel>\n<title>Bench &amp; Show</title>\n";
    for (int i = 0; i < episodes; ++i) {
        const std::string n = std::to_string(i);
        // The index n appears in the title, description, guid and both URLs, so no two items are
        // alike; the 400-character run of 'x' pads each description, whose HTML tags and &amp; sit
        // inside CDATA as raw text, while the &amp; in titles and URLs is an escaped entity the
        // parser must undo.
        feed += "<item>\n  <title>Episode " + n + ": a title of ordinary length &amp; more</title>\n"
                "  <description><![CDATA[<p>Episode " + n + " talks about many things.</p><p>" +
                std::string(400, 'x') + "</p><br/>Links &amp; notes.]]></description>\n"
                "  <pubDate>Mon, 01 Jan 2024 10:00:00 GMT</pubDate>\n  <guid isPermaLink=\"false\">guid-" + n + "</guid>\n"
                "  <itunes:duration>1:02:03</itunes:duration>\n"
                "  <enclosure url=\"https://cdn.example.com/show/episode-" + n + ".mp3?a=1&amp;b=2\" length=\"123456\" type=\"audio/mpeg\"/>\n"
                "  <podcast:chapters url=\"https://cdn.example.com/show/episode-" + n + ".json\" type=\"application/json+chapters\"/>\n"
                "</item>\n";
    }
    // Closes the channel and rss elements opened before the loop, so the document stays
    // well-formed.
    feed += "</channel>\n</rss>\n";
    return feed;
}
