#include "video/ui/subtitle_dialog.h"

#include "platform/localization.h"

#include <QFileDialog>

namespace video {

std::string chooseSubtitleFile(QWidget* owner) {
    // The filter names are shown as they are, untranslated.
    const QString filters = "Subtitle Files (*.srt *.ass *.ssa *.sub *.vtt);;All Files (*)";
    const QString path = QFileDialog::getOpenFileName(owner, QString::fromStdString(i18n::tr("Load Subtitle File...")),
                                                      QString(), filters);
    return path.toStdString();
}

}  // namespace video
