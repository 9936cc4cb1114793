/*
 * Creates a database from a template over a short-lived admin connection and drops it over
 * another. The name is stored only after creation succeeds, so an empty name means nothing to
 * drop.
 */
#include "support/pgscratchdatabase.h"

#include "support/odbcfixture.h"
#include "support/odbcsession.h"

PgScratchDatabase::PgScratchDatabase()
{
    const QString name = OdbcFixture::UniqueName(QStringLiteral("scratch"));
    OdbcSession admin(OdbcFixture::PgConnectionString());
    if (admin.Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, OdbcFixture::Pg().templateDatabase)))
        m_name = name;
}

PgScratchDatabase::~PgScratchDatabase()
{
    if (m_name.isEmpty())
        return;
    OdbcSession admin(OdbcFixture::PgConnectionString());
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail.
    admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

QString PgScratchDatabase::ConnectionString() const
{
    return OdbcFixture::PgConnectionString(m_name);
}
