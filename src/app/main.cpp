#include <QApplication>

#include "platform/ProgramEnd.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ORVXLogIn");
    return 0;
}
