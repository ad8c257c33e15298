#pragma once
// main() for a QtTest GUI test: the same application names and numeric locale as the
// programs, so settings land where the programs keep them (under XDG_CONFIG_HOME, which
// the test build points at a private folder).

#include <QApplication>
#include <QtTest>
#include <clocale>

#define VDT_GUI_TEST_MAIN(TestClass)                                                    \
    int main(int argc, char *argv[])                                                    \
    {                                                                                   \
        QApplication app(argc, argv);                                                   \
        std::setlocale(LC_NUMERIC, "C");                                                \
        QApplication::setOrganizationName(QStringLiteral("Vorna"));                     \
        QApplication::setApplicationName(QStringLiteral("VORNA Data Transfer"));        \
        TestClass test;                                                                 \
        return QTest::qExec(&test, argc, argv);                                         \
    }
