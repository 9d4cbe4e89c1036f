#include "gui/FontScaling.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

#include "core/Procedure.h"
#include "core/TamanoDeFuente.h"
#include "gui/ProgressStrip.h"

namespace vx::gui {
namespace {

bool esElegible(const QWidget* w) {
    // Picture boxes are the plain frames and strips that hold or draw the window's parts.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || dynamic_cast<const ProgressStrip*>(w) ||
           w->metaObject() == &QFrame::staticMetaObject;
}

}  // namespace

void AjustarTamanoDeFuenteDeFormulario(QWidget* Formulario, qint16& Nivel, const QString& Lista) {
    QScreen* screen = Formulario->screen() ? Formulario->screen() : QGuiApplication::primaryScreen();
    AjustarTamanoDeFuenteDeFormulario(Formulario, Nivel, Lista, screen ? screen->size() : QSize());
}

void AjustarTamanoDeFuenteDeFormulario(QWidget* Formulario, qint16& Nivel, const QString& Lista,
                                       const QSize& pantallaPx) {
    Nivel = 1;
    Procedure p("GenCode", "AjustarTamanoDeFuenteDeFormulario");
    p.run([&] {
        p.step(100);
        const int paso = PasoDeFuente(pantallaPx.width(), pantallaPx.height());
        if (paso == 0) return;

        p.step(110);
        // Every size is read before any is changed: children inherit their parent's font.
        struct Cambio {
            QWidget* w;
            QFont font;
            bool crece;
        };
        QList<Cambio> cambios;
        for (QWidget* w : Formulario->findChildren<QWidget*>()) {
            if (!esElegible(w)) continue;
            cambios.append({w, w->font(), !EstaExcluido(w->objectName(), Lista)});
        }
        for (Cambio& c : cambios) {
            // Set explicitly, so that a scaled parent no longer reaches the control.
            c.font.setPointSizeF(c.font.pointSizeF() + (c.crece ? paso : 0));
            if (c.crece) Nivel = qint16(NivelDeFuente(paso));
            c.w->setFont(c.font);
        }
    });
}

}  // namespace vx::gui
