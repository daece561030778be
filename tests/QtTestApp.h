// One QApplication for the window and dialog tests, on the offscreen platform, and a way to reach
// the modal dialog a function under test is running. Ended by the test environment, before the
// program's static objects are.
#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

class CQtTestApp : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        m_pApp = new QApplication(m_nArgc, m_apArgv);
    }
    void TearDown() override {
        delete m_pApp;
        m_pApp = nullptr;
    }

private:
    int m_nArgc = 1;
    char m_szName[24] = "pendravisor_test";
    char* m_apArgv[2] = {m_szName, nullptr};
    QApplication* m_pApp = nullptr;
};

// One environment for the whole test program, however many files include this.
inline ::testing::Environment* const kQtTestApp =
    ::testing::AddGlobalTestEnvironment(new CQtTestApp);

// Runs `act` on the first visible dialog of type D once the modal loop is running. A dialog
// that cannot be found is closed as far as possible, so the test fails instead of hanging.
template <class D> void WhenShown(std::function<void(D&)> act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
                act(*d);
                return;
            }
        }
        ADD_FAILURE() << "dialog not shown";
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
}
