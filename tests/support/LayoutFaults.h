#pragma once

// What is wrong with a window's layout at the font it has: a text cut, or
// two controls that cover each other.

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace ostravel::testing {

// What is wrong with the layout of window: a text that does not fit its
// control, or two controls of one parent that cover each other. Empty when
// nothing is.
inline QStringList LayoutFaults(QWidget* window) {
    QStringList faults;
    const auto name = [](const QWidget* w) {
        return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(window) || w->isWindow() != (w == window)) continue;
        // A text cut: a one-line label, a button or a check box narrower
        // than its text; a word-wrapped label lower than its lines; a frame
        // narrower than its title.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                : label->sizeHint().width() <= label->width();
            if (!fits) faults << "text cut: " + name(w) + " \"" + label->text() + "\"";
        } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
            if (button->sizeHint().width() > button->width() || button->sizeHint().height() > button->height() + 2)
                faults << "text cut: " + name(w) + " \"" + button->text() + "\"";
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            if (box->minimumSizeHint().width() > box->width()) faults << "title cut: " + name(w);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (combo->minimumSizeHint().width() > combo->width()) faults << "text cut: " + name(w);
        }
        // Overlaps among the visible children of one parent.
        QList<QWidget*> siblings;
        for (QObject* child : w->children()) {
            auto* c = qobject_cast<QWidget*>(child);
            if (c && c->isVisibleTo(window) && !c->isWindow()) siblings << c;
        }
        for (qsizetype i = 0; i < siblings.size(); ++i)
            for (qsizetype j = i + 1; j < siblings.size(); ++j)
                if (siblings[i]->geometry().intersects(siblings[j]->geometry()))
                    faults << "overlap: " + name(siblings[i]) + " and " + name(siblings[j]);
    }
    return faults;
}

inline QString Faults(const QStringList& faults) { return faults.join(QLatin1String("; ")); }


}  // namespace ostravel::testing
