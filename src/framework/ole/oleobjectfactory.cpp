/*
 * Keeps a list of the live factories, filled by the constructor and emptied by the destructor, and
 * walks it whole even after one has failed.
 */
#include "framework/ole/oleobjectfactory.h"

COleObjectFactory::COleObjectFactory()
{
    Factories().append(this);
}

COleObjectFactory::~COleObjectFactory()
{
    Factories().removeAll(this);
}

QList<COleObjectFactory*>& COleObjectFactory::Factories()
{
    // Built on first use, so a factory that is itself a static object can join whatever the
    // initialisation order.
    static QList<COleObjectFactory*> factories;
    return factories;
}

BOOL COleObjectFactory::RegisterAll()
{
    BOOL all = TRUE;
    for (COleObjectFactory* factory : Factories()) {
        if (!factory->Register())
            all = FALSE;
    }
    return all;
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL /*registerAll*/)
{
    BOOL all = TRUE;
    for (COleObjectFactory* factory : Factories()) {
        if (!factory->UpdateRegistry())
            all = FALSE;
    }
    return all;
}
