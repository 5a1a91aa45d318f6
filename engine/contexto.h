// What the calculation engine needs of the refresh it serves, as one small
// value: the attachment its look-ups read, the configured branch and the
// day the calculation takes as "today".
#pragma once

#include <QDate>
#include <QString>

namespace margivo {

class Database;

struct TContextoCalculo {
  // The attachment the engine's queries read; borrowed. REQUIRES: attached
  // and alive for every calculation.
  Database* banco = nullptr;
  // The configured branch (`Empresa`); empty: every branch, each order
  // calculated under its own.
  QString Empresa;
  // The day the calculation counts as today (the receivables of orders
  // invoiced on the day fall due from it).
  QDate Hoje;
};

}  // namespace margivo
