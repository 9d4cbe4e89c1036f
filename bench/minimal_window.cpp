// The yardstick of the start-up benchmark: the smallest Qt program that shows a
// window of the launcher's size, with the same first-paint marker line.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (marked_) return;
        marked_ = true;
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        std::fprintf(stderr, "vx-first-paint elapsed_ms=-1 monotonic_ns=%lld\n",
                     static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    }

private:
    bool marked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window w;
    w.resize(439, 445);
    w.show();
    return QApplication::exec();
}
