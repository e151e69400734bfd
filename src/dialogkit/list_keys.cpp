/*
 * Filters the key events of one item view and runs the first registered binding that matches it.
 * Bindings are kept in registration order, so the earlier one wins when two match. A bound key is
 * claimed at the ShortcutOverride stage, so window shortcuts and default buttons never see it
 * before the key press arrives.
 */
#include "dialogkit/list_keys.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace dialogkit {

// Parenting to the list destroys the filter with the list.
ListKeys::ListKeys(QAbstractItemView* list) : QObject(list) { list->installEventFilter(this); }

void ListKeys::on(Qt::Key key, Qt::KeyboardModifiers modifiers, std::function<bool()> action) {
    bindings_.push_back({key, modifiers, QKeySequence::UnknownKey, std::move(action)});
}

void ListKeys::onEnter(std::function<bool()> action) {
    // Taken even when the list cannot act: a dialog would otherwise press its next button.
    auto always = [action = std::move(action)] {
        action();
        return true;
    };
    on(Qt::Key_Return, Qt::NoModifier, always);
    on(Qt::Key_Enter, Qt::NoModifier, always);
}

void ListKeys::on(QKeySequence::StandardKey key, std::function<bool()> action) {
    bindings_.push_back({Qt::Key_unknown, Qt::NoModifier, key, std::move(action)});
}

const ListKeys::Binding* ListKeys::bindingFor(const QKeyEvent& key) const {
    // The keypad flag is masked, so keypad Enter matches a binding with no modifiers.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    for (const Binding& b : bindings_) {
        // A standard key uses the platform's matching. Otherwise the key and the modifiers must be
        // equal exactly.
        if (b.standard != QKeySequence::UnknownKey ? key.matches(b.standard) : (b.key == key.key() && b.modifiers == mods))
            return &b;
    }
    return nullptr;
}

bool ListKeys::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Binding* binding = bindingFor(*key);
    if (!binding) return false;
    // Claiming the key here runs no action; the action runs once, on the KeyPress that follows.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // the list receives the key as a key press
        return true;
    }
    // A false result passes the key on to the list's own handling.
    if (!binding->action()) return false;
    event->accept();
    return true;
}

}  // namespace dialogkit
