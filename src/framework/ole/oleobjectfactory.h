#pragma once

#include "framework/afx.h"

#include <QList>
#include <QString>
#include <QUuid>

// A class factory of an automation class: its fixed class id and its name on the
// session bus. Every factory joins one list, so that a start can register or refresh
// them all at once.
class COleObjectFactory {
public:
    COleObjectFactory();
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    // Offers the class on the session bus; FALSE when it could not be offered.
    virtual BOOL Register() = 0;
    // Writes what lets the desktop start the program for this class.
    virtual BOOL UpdateRegistry() = 0;

    // Every factory; FALSE when one of them failed.
    static BOOL RegisterAll();
    static BOOL UpdateRegistryAll(BOOL registerAll = TRUE);

    const QUuid& GetClassID() const { return m_clsid; }
    const QString& GetProgID() const { return m_strProgID; }

protected:
    QUuid m_clsid;
    QString m_strProgID;

private:
    static QList<COleObjectFactory*>& Factories();
};
