/*
 * Titles the main window with the program name and sizes it 640×480.
 */
#include "ui/appwindow.h"

AppWindow::AppWindow(const QString& programName, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(programName);
    resize(640, 480);
}
