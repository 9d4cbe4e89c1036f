#pragma once
// A picture box that BarraProgreso draws into: a bar in the fore colour over the back
// colour, with a text that stays readable where the bar covers it.
#include <QColor>
#include <QWidget>

#include "core/BarraProgreso.h"

namespace vx::gui {

class ProgressStrip : public QWidget {
public:
    explicit ProgressStrip(QWidget* parent = nullptr);

    void setBackColor(const QColor& c);
    void setForeColor(const QColor& c);
    QColor backColor() const { return back_; }
    QColor foreColor() const { return fore_; }

    void setDibujo(const DibujoDeBarra& d);
    void limpia();  // nothing drawn
    bool tieneDibujo() const { return dibujado_; }
    const DibujoDeBarra& dibujo() const { return dibujo_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor back_{Qt::white};
    QColor fore_{Qt::black};
    DibujoDeBarra dibujo_;
    bool dibujado_ = false;
};

// Draws porcentaje (capped at 100) into pic, with Texto centred, or the percentage
// right-aligned when Texto is empty. A failure is logged and ends the drawing.
void BarraProgreso(ProgressStrip* pic, int Porcentaje, const QString& Texto);

}  // namespace vx::gui
