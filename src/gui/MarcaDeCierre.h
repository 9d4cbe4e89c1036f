#pragma once
// The profile form's close mark, drawn for a dark or a light background.
#include <QColor>
#include <QWidget>
#include <functional>

namespace vx {

class MarcaDeCierre : public QWidget {
public:
    // trazo: the colour of the mark at rest; it turns to the cancel accent under the pointer.
    MarcaDeCierre(QWidget* parent, const QColor& trazo);

    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor trazo_;
    bool encima_ = false;
};

}  // namespace vx
