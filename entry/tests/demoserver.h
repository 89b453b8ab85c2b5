#pragma once

// One real zappserver for a test program: a fresh database with the demo data (company 1, prototypes 10
// and 11) and the user ADMIN of company 1.

#include "server/testing/serverprocess.h"
#include "zadmin/demodata.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <memory>

inline const QString DemoUser = QStringLiteral("ADMIN");
inline const QString DemoPassword = QStringLiteral("s3creto");

class DemoServer
{
public:
    static QString Address()
    {
        static const std::unique_ptr<TServerProcess> server = [] {
            auto process = std::make_unique<TServerProcess>();
            process->AddUser(DemoUser, DemoPassword, QStringLiteral("A"), {1});
            TServerDatabase database(process->Database());
            LoadDemo(*database.OpenConnection(), TDemoOptions{3, QDate(2024, 3, 4), 5, 0, 0});
            process->Start();
            return process;
        }();
        return server->Host() + u':' + QString::number(server->Port());
    }
};

// Closes every modal message box as it opens, with its OK button: the module's own application object
// shows its errors in boxes that no test can reach otherwise.
class TCierraCuadros
{
public:
    TCierraCuadros()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_textos.append(box->text());
                box->accept();
            }
        });
        m_timer.start();
    }

    QStringList Tomar()
    {
        QStringList textos;
        textos.swap(m_textos);
        return textos;
    }

private:
    QTimer m_timer;
    QStringList m_textos;
};
