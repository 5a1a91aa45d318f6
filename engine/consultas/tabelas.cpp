/*
 * Holds the catalogue of ERP tables as one function-local static built on its first use and
 * returned by reference afterwards. It answers two questions over that list: whether a refresh
 * under a given cost policy reads a table, and which entry a table name picks.
 */
#include "engine/consultas/tabelas.h"

#include <cstring>

namespace margivo {

namespace {
using V = VinculoTabela;
using P = PoliticaTabela;
}  // namespace

const std::vector<TabelaErp>& catalogoDeTabelas() {
  // Entries giving only a name and a link take the defaults: no key, porEmpresa false, policy
  // Todas. MVGERAL is read only under policies 2 and 3, and COMPPROD and CUSTOGERENCIAL exclude
  // each other through policy 5.
  static const std::vector<TabelaErp> tabelas{
      {"PEDIDOC", V::Cabecalho, {"CODEMPRESA", "TIPOPEDIDO", "CODPEDIDO"}},
      {"PEDIDOI", V::Pedido, {"CODEMPRESA", "TIPOPEDIDO", "CODPEDIDO"}},
      {"ENCEFAT", V::Pedido, {"CODEMPRESA", "TIPOPEDIDO", "CODPEDIDO"}},
      {"CONVENCEFAT", V::Pedido, {"CODEMPRESA", "TIPOPEDIDO", "CODPEDIDO"}},
      {"PARCPEDC", V::Pedido, {"CODEMPRESA", "TIPOPEDIDO", "CODPEDIDO"}},
      {"PRETERC", V::Pagamento, {"CODEMPRESA", "NUMDOCORIG"}},
      {"DOCUREC", V::Documento, {"CODEMPRESA", "NUMDOCORIG"}},
      {"FINANCIAMENTO", V::Venda, {"CODEMPRESA", "CODVENDA"}},
      {"MVGERAL", V::Grade, {"CODEMPRESA", "CODPROD", "CODGRADE"}, false, P::DiaDaVenda},
      {"CONDPAG", V::Geral},
      {"CARTCON", V::Geral},
      {"FINANCEIRA", V::Geral},
      {"PLANOSFINANC", V::Geral},
      {"VENDEND", V::Geral},
      {"PRODUTO", V::Geral},
      {"PARARENTABILIDADE", V::Geral},
      {"PARAPDV", V::Geral},
      {"PARATLM", V::Geral},
      {"RDB$RELATIONS", V::Descricao},
      {"RDB$RELATION_FIELDS", V::Descricao},
      {"RDB$FIELDS", V::Descricao},
      {"COMPPROD", V::Geral, {}, true, P::NaoGerencial},
      {"CUSTOGERENCIAL", V::Geral, {}, true, P::Gerencial},
      {"FILIAIS", V::Texto},
      {"ORCCABE", V::Orcamento},
      {"ORCCONVENIO", V::Orcamento},
  };
  return tabelas;
}

bool lidaSob(const TabelaErp& tabela, int tipoCusto) {
  // Under tipoCusto 5, CUSTOGERENCIAL is read and COMPPROD is not; under 2, MVGERAL and COMPPROD
  // are read.
  switch (tabela.politica) {
    case P::Todas:
      return true;
    case P::DiaDaVenda:
      return tipoCusto == 2 || tipoCusto == 3;
    case P::Gerencial:
      return tipoCusto == 5;
    case P::NaoGerencial:
      return tipoCusto != 5;
  }
  // A policy value outside the four cases counts as read.
  return true;
}

const TabelaErp* tabelaDoCatalogo(const char* nome) {
  // A linear scan with exact comparison: the name must match the catalogue's upper-case spelling,
  // and the first equal entry wins.
  for (const TabelaErp& t : catalogoDeTabelas())
    if (std::strcmp(t.nome, nome) == 0) return &t;
  return nullptr;
}

}  // namespace margivo
