#pragma once

#include <QApplication>

#include <gtest/gtest.h>

namespace vellora {

// The application object lives from the first test that needs it to the end of the run,
// and goes before the program's own statics (Qt's plugins must not outlive it).
class QtEnvironment final : public ::testing::Environment {
public:
    static QApplication &app()
    {
        static int argc = 1;
        static char name[] = "shell_tests";
        static char *argv[] = {name, nullptr};
        if (!s_app)
            s_app = new QApplication(argc, argv);
        return *s_app;
    }
    void TearDown() override
    {
        delete s_app;
        s_app = nullptr;
    }

private:
    static inline QApplication *s_app = nullptr;
};

inline ::testing::Environment *const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

inline QApplication &application() { return QtEnvironment::app(); }

} // namespace vellora
