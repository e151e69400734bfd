// The keys a list acts on itself (Enter, Delete, Alt+Up, Ctrl+C, ...): taken before window
// shortcuts and before the dialog's default buttons see them, so that Enter in a list does the
// list's action while Enter on a focused button presses the button.
#pragma once

#include <QKeySequence>
#include <QObject>

#include <functional>
#include <vector>

class QAbstractItemView;
class QKeyEvent;

namespace dialogkit {

class ListKeys : public QObject {
public:
    // Lives as long as `list`.
    explicit ListKeys(QAbstractItemView* list);

    // `action` runs on the key (modifiers compared exactly, the keypad's flag ignored) and
    // returns false when it cannot act; the key then goes on to the list.
    void on(Qt::Key key, Qt::KeyboardModifiers modifiers, std::function<bool()> action);
    // Enter on the main keyboard and on the keypad; taken by the list even when `action`
    // cannot act (Enter in a list never presses a button of the dialog).
    void onEnter(std::function<bool()> action);
    // A standard key of the platform (QKeySequence::Copy, ...).
    void on(QKeySequence::StandardKey key, std::function<bool()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QKeySequence::StandardKey standard;
        std::function<bool()> action;
    };
    const Binding* bindingFor(const QKeyEvent& key) const;

    std::vector<Binding> bindings_;
};

}  // namespace dialogkit
