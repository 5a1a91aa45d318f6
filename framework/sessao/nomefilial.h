// The name of a branch, as the panel shows it.
#pragma once

#include <QString>

namespace margivo {

class Database;

// The name (FILIAIS.NOMEEMPRESA) of branch CodFilial, read through an
// attachment of its own made from the database section of the settings file;
// empty when the branch does not exist. Throws the settings' or the
// database's error when the file cannot be read or the query fails (a
// connection that cannot be made fails at the query).
QString NomeFilial(const QString& CodFilial);
// The same, with the database section of the settings file `arquivoConfig`
// (a program run on another settings file than its default one).
QString NomeFilial(const QString& CodFilial, const QString& arquivoConfig);
// The same, read on the attachment `banco` (in its current transaction, or a
// short one of its own): a refresh reads it on its own attachment. Throws
// DatabaseError when the query fails.
QString NomeFilial(const QString& CodFilial, Database& banco);

}  // namespace margivo
