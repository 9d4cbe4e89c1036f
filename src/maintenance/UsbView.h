#pragma once
// What the USB import logic asks of the frame FraUSB ("UNIDADES DISPONIBLES") of the
// login window. The login panel, the status bar and the progress bar "Progreso" are
// the window's own (ILoginView).
#include <QString>
#include <QStringList>

namespace vx {

class IUsbView {
public:
    virtual ~IUsbView() = default;

    // LblTitulo2 shown with this caption, on one line, sized to its text, in front.
    virtual void setTitulo2(const QString& caption) = 0;
    // The option list OptUSB: one option per caption, in order; an empty list shows none.
    virtual void setDrives(const QStringList& captions) = 0;
    // Marks option index as chosen without raising its click.
    virtual void checkDrive(int index) = 0;
    // Timer1: 2,000 ms, one shot per tick (the tick disables it first).
    virtual void setTimer1Enabled(bool enabled) = 0;
    virtual void setActualizarListaVisible(bool visible) = 0;
    // FraUSB shown in front, exactly in the place of the login panel.
    virtual void showFrame() = 0;
};

}  // namespace vx
