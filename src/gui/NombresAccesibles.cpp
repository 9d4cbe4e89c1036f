/*
 * Derives accessible names from visible text: nombraLosControles walks every child of a window,
 * skips controls already named or read through an owner, and asks nombreAccesibleDe, which takes a
 * button's text or tooltip, a group's title, or for an input field the label etiquetaDe finds from
 * positions in window coordinates. limpio strips mnemonics and trailing colons from each text
 * used.
 */
#include "gui/NombresAccesibles.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

#include "gui/FlatButton.h"

namespace vx::gui {

namespace {

QString limpio(QString texto) {
    // A lone & marks a mnemonic and is dropped; in a doubled && only the second goes, e.g.
    // "&Nombre && apellido:" gives "Nombre & apellido" once the colon is cut.
    texto.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    texto = texto.trimmed();
    while (texto.endsWith(':')) texto.chop(1);
    return texto.trimmed();
}

bool esCampo(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// The label that names a field, by the form's layout: same row to the left, else above.
QString etiquetaDe(const QWidget* campo) {
    const QWidget* ventana = campo->window();
    const QRect r(campo->mapTo(ventana, QPoint(0, 0)), campo->size());
    const QLabel* enLaFila = nullptr;
    const QLabel* encima = nullptr;
    int mejorFila = INT_MAX, mejorEncima = INT_MAX;
    for (const QLabel* l : ventana->findChildren<QLabel*>()) {
        if (l->buddy() == campo && !limpio(l->text()).isEmpty()) return limpio(l->text());
        // Labels inside picture buttons are captions, never field names.
        if (limpio(l->text()).isEmpty() || qobject_cast<const FlatButton*>(l->parentWidget())) continue;
        const QRect e(l->mapTo(ventana, QPoint(0, 0)), l->size());
        const int centro = e.center().y();
        // Row test: the label's vertical centre lies within the field's height and it ends at or
        // before the field's left edge; the nearest such label wins.
        if (centro >= r.top() && centro <= r.bottom() && e.right() <= r.left()) {
            const int d = r.left() - e.right();
            if (d < mejorFila) mejorFila = d, enLaFila = l;
        } else if (e.bottom() <= r.top() && e.left() < r.right() && e.right() > r.left()) {
            const int d = r.top() - e.bottom();
            // Above test: the label overlaps the field horizontally and ends at most 40 px over
            // it, e.g. a label ending at y 100 names a field starting at y 130 but not one at 150.
            if (d < mejorEncima && d <= 40) mejorEncima = d, encima = l;
        }
    }
    if (enLaFila) return limpio(enLaFila->text());
    return encima ? limpio(encima->text()) : QString();
}

}  // namespace

QString nombreAccesibleDe(const QWidget* control) {
    if (auto* b = qobject_cast<const FlatButton*>(control)) return limpio(b->caption()->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) {
        const QString t = limpio(b->text());
        return t.isEmpty() ? limpio(b->toolTip()) : t;
    }
    if (auto* g = qobject_cast<const QGroupBox*>(control)) return limpio(g->title());
    if (esCampo(control)) return etiquetaDe(control);
    return {};
}

void nombraLosControles(QWidget* ventana) {
    if (!ventana) return;
    if (ventana->accessibleName().isEmpty() && !ventana->windowTitle().isEmpty())
        ventana->setAccessibleName(ventana->windowTitle());
    for (QWidget* w : ventana->findChildren<QWidget*>()) {
        if (!w->accessibleName().isEmpty()) continue;
        // The pieces of a picture button are read as the button.
        if (qobject_cast<FlatButton*>(w->parentWidget())) continue;
        // A spin box's or combo box's own line edit is named through its owner.
        if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QComboBox*>(w->parentWidget()) ||
                                            qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
            continue;
        const QString nombre = nombreAccesibleDe(w);
        if (!nombre.isEmpty()) w->setAccessibleName(nombre);
    }
}

}  // namespace vx::gui
