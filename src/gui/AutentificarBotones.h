#pragma once
// The two buttons of the profile form: the flat "Aceptar" button (face, caption and
// hover underline) and the close mark drawn for a dark or a light background.
#include <QColor>
#include <QWidget>
#include <functional>

class QLabel;

namespace vx {

class BotonAceptarPlano : public QWidget {
public:
    struct Colores {
        QColor caraEnReposo;
        QColor textoEnReposo;
        QColor textoInhabilitado;
        QColor caraResaltada;
        QColor acento;  // caption and underline while the pointer is over the button
    };

    // picAceptar with its caption cmdAceptar and underline picInferiorAceptar.
    explicit BotonAceptarPlano(QWidget* parent);

    void setColores(const Colores& colores);
    void setTexto(const QString& texto);
    void setFuenteDelTexto(const QFont& font);
    void reposo();        // resting face, caption colour, underline hidden
    bool resaltado() const;
    std::function<void()> onClick;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void resalta();
    void pinta(const QColor& cara, const QColor& texto);

    QLabel* cmdAceptar_;
    QWidget* picInferiorAceptar_;
    Colores colores_;
};

class MarcaDeCierre : public QWidget {
public:
    // trazo: the colour of the mark at rest; it turns to the cancel accent under the pointer.
    MarcaDeCierre(QWidget* parent, const QColor& trazo);

    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor trazo_;
    bool encima_ = false;
};

}  // namespace vx
