#pragma once

#include <QMainWindow>

// The main window of either program, titled with the program's name.
class AppWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit AppWindow(const QString& programName, QWidget* parent = nullptr);
};
