/*
 * Reads the clipboard's uri-list and plain text as raw UTF-8 bytes and leaves the choice of media
 * to mediaFromClipboardContent.
 */
#include "playlist/ui/clipboard_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "playlist/clipboard_media.h"

namespace playlist {

Items mediaFromClipboard() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // No clipboard, or no MIME data on it, means there is nothing to paste.
    if (!data) return {};
    const QByteArray uriList = data->data(QStringLiteral("text/uri-list"));
    const QByteArray text = data->hasText() ? data->text().toUtf8() : QByteArray();
    // The views point into the local byte arrays, which outlive this call.
    return mediaFromClipboardContent(std::string_view(uriList.constData(), static_cast<std::size_t>(uriList.size())),
                                     std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

}  // namespace playlist
