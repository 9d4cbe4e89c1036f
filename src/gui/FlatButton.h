#pragma once
// The platform's flat picture button: a face, a caption and an underline strip that
// appears in the button's accent colour while the mouse is over it. A click on any of
// the three is the button's click. HoverReset puts every button of a window back to
// rest when the mouse moves over one of the window's panels.
#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>

class QLabel;

namespace vx::gui {

class FlatButton : public QFrame {
    Q_OBJECT
public:
    // name: the button's own name ("Aceptar" gives picAceptar, picInferiorAceptar);
    // captionName: the caption label's name ("cmdAceptar", "lblCancelar").
    FlatButton(const QString& name, const QString& captionName, const QString& caption, const QColor& accent,
               QWidget* parent);

    QLabel* caption() const { return caption_; }
    QFrame* strip() const { return strip_; }

    // Colours at rest and under the mouse (dark schemes and coloured buttons change them).
    void setRestColors(const QColor& face, const QColor& text);
    void setHoverColors(const QColor& face, const QColor& accent);

    bool isHovered() const;  // the underline strip is shown
    void showHover();
    void showRest();

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutParts();

    QLabel* caption_;
    QFrame* strip_;
    QColor restFace_;
    QColor restText_;
    QColor hoverFace_;
    QColor accent_;
    bool pressed_ = false;
};

// Moving the mouse over a container turns the hover of its buttons off.
class HoverReset : public QObject {
public:
    HoverReset(QList<FlatButton*> buttons, QList<QWidget*> containers, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPointer<FlatButton>> buttons_;
};

}  // namespace vx::gui
