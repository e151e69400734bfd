#include "playlist/ui/playlist_manager_dialog.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "playlist/manager_list.h"
#include "playlist/open_filters.h"
#include "playlist/playlist_file.h"
#include "playlist/ui/clipboard_reader.h"

namespace playlist {

namespace {

QPointer<PlaylistManagerDialog> activeDialog;

QString text(const char* key) { return QString::fromStdString(i18n::tr(key)); }

// "&Playlist:" -> "Playlist:" ("&&" stays one "&").
QString withoutMnemonic(const QString& label) {
    QString out;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == u'&' && i + 1 < label.size()) ++i;
        out += label[i];
    }
    return out;
}

Qt::KeyboardModifiers significant(Qt::KeyboardModifiers m) { return m & ~Qt::KeypadModifier; }

}  // namespace

PlaylistManagerDialog::PlaylistManagerDialog(Playlist& queue, PlaylistManagerOptions options, QWidget* parent)
    : QDialog(parent), queue_(queue), options_(std::move(options)) {
    if (!options_.clipboardMedia) options_.clipboardMedia = mediaFromClipboard;
    if (!options_.askSavePath) options_.askSavePath = askPlaylistSavePath;

    setWindowTitle(text("Playlist Manager"));
    setModal(true);
    setSizeGripEnabled(true);
    setMinimumSize(350, 200);
    resize(480, 360);

    auto* label = new QLabel(text("&Playlist:"), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("playlistList"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setUniformItemSizes(true);  // long queues stay quick to draw
    label->setBuddy(list_);
    list_->setAccessibleName(withoutMnemonic(label->text()));
    auto* help = new QLabel(
        text("Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close"), this);
    help->setWordWrap(true);
    list_->setAccessibleDescription(help->text());

    auto* saveButton = new QPushButton(text("&Save..."), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(saveButton);
    bottom->addWidget(help, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    setTabOrder(list_, saveButton);

    list_->installEventFilter(this);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { playCaretLine(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });

    refresh(queue_.currentIndex);
    list_->setFocus();
    activeDialog = this;
}

PlaylistManagerDialog::~PlaylistManagerDialog() {
    if (activeDialog == this) activeDialog = nullptr;
}

PlaylistManagerDialog* PlaylistManagerDialog::active() { return activeDialog.data(); }

void PlaylistManagerDialog::refresh(int caret, const std::vector<int>& selected) {
    list_->setUpdatesEnabled(false);
    list_->clear();
    QStringList lines;
    lines.reserve(queue_.count());
    for (int i = 0; i < queue_.count(); ++i) {
        lines << QString::fromStdString(managerLine(i, queue_.items[static_cast<std::size_t>(i)]));
    }
    list_->addItems(lines);
    if (caret >= 0 && caret < list_->count()) {
        list_->setCurrentRow(caret, QItemSelectionModel::ClearAndSelect);
        for (int line : selected) {
            if (line >= 0 && line < list_->count()) list_->item(line)->setSelected(true);
        }
        list_->scrollToItem(list_->item(caret));
    }
    list_->setUpdatesEnabled(true);
}

std::vector<int> PlaylistManagerDialog::selectedLines() const {
    std::vector<int> lines;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) lines.push_back(index.row());
    std::sort(lines.begin(), lines.end());
    return lines;
}

void PlaylistManagerDialog::currentItemChanged() {
    if (options_.followPlayback && queue_.validIndex(queue_.currentIndex) && queue_.currentIndex < list_->count()) {
        list_->setCurrentRow(queue_.currentIndex, QItemSelectionModel::ClearAndSelect);
    }
}

void PlaylistManagerDialog::playCaretLine() {
    const int caret = list_->currentRow();
    if (!queue_.validIndex(caret)) return;
    if (options_.playItem) options_.playItem(caret);
    accept();
}

bool PlaylistManagerDialog::removeSelection() {
    const RemoveOutcome out = removeSelected(queue_, selectedLines());
    if (out.removed == 0) return false;
    refresh(out.caret);
    speech::speak(std::to_string(out.removed) + " " + i18n::tr("removed"), true);
    return true;
}

void PlaylistManagerDialog::pasteAfterCaret() {
    const Items entries = options_.clipboardMedia();
    if (entries.empty()) return;
    const int position = insertAfterCaret(queue_, list_->currentRow(), entries);
    refresh(position);
    speech::speak(std::to_string(entries.size()) + " " + i18n::tr("files pasted"), true);
}

bool PlaylistManagerDialog::moveSelection(int delta) {
    const MoveOutcome out = moveSelected(queue_, selectedLines(), delta);
    if (!out.moved) return false;
    refresh(out.caret, out.selected);
    return true;
}

void PlaylistManagerDialog::save() {
    if (queue_.empty()) {
        ui::messageBox(i18n::tr("Playlist is empty."), ui::Icon::kInformation, i18n::tr("Save Playlist"));
        return;
    }
    const std::string path = options_.askSavePath(this);
    if (path.empty()) return;
    if (savePlaylistM3u(path, queue_.items)) {
        speech::speak(i18n::tr("Playlist saved"), true);
    } else {
        ui::messageBox(i18n::tr("Failed to save playlist."), ui::Icon::kError, i18n::tr("Error"));
    }
}

bool PlaylistManagerDialog::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers m = significant(modifiers);
    if (m == Qt::NoModifier) {
        switch (key) {
            case Qt::Key_Escape: reject(); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (!queue_.validIndex(list_->currentRow())) return false;
                playCaretLine();
                return true;
            case Qt::Key_Delete: return removeSelection();
            default: return false;
        }
    }
    if (m == Qt::ControlModifier && key == Qt::Key_A) {
        list_->selectAll();
        return true;
    }
    if (m == Qt::ControlModifier && key == Qt::Key_V) {
        pasteAfterCaret();
        return true;
    }
    if (m == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        return moveSelection(key == Qt::Key_Up ? -1 : 1);
    }
    return false;
}

bool PlaylistManagerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)) {
        return QDialog::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers m = significant(key->modifiers());
    const bool ours = (m == Qt::NoModifier && (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return ||
                                               key->key() == Qt::Key_Enter || key->key() == Qt::Key_Delete)) ||
                      (m == Qt::ControlModifier && (key->key() == Qt::Key_A || key->key() == Qt::Key_V)) ||
                      (m == Qt::AltModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down));
    if (!ours) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep these keys from window shortcuts so that the list receives them.
        event->accept();
        return true;
    }
    // Keys that cannot act here go on to the list's own handling.
    return handleKey(key->key(), key->modifiers()) || QDialog::eventFilter(watched, event);
}

void showPlaylistManager(QWidget* owner, PlaylistManagerOptions options) {
    PlaylistManagerDialog dialog(queue(), std::move(options), owner);
    dialog.exec();
}

void notifyPlaylistDialog() {
    if (PlaylistManagerDialog* dialog = PlaylistManagerDialog::active()) {
        QPointer<PlaylistManagerDialog> target(dialog);
        QTimer::singleShot(0, dialog, [target] {
            if (target) target->currentItemChanged();
        });
    }
}

std::string askPlaylistSavePath(QWidget* owner) {
    QFileDialog dialog(owner, QString::fromStdString(i18n::tr("Save Playlist")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setDefaultSuffix(QStringLiteral("m3u"));
    QStringList filters;
    for (const FileFilter& f : savePlaylistFilters()) filters << QString::fromStdString(qtNameFilter(f));
    dialog.setNameFilters(filters);
    dialog.selectFile(QStringLiteral("playlist.m3u"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace playlist
