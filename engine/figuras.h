// The profitability figures as values: what one call of the engine takes
// (the document kind, the option, the caller's percentages and installments)
// and what it gives back (the line's figures and the running totals).
//
// Each figure has one name, the one the gadget's fields carry. Two of them
// are called otherwise among the engine's own parameters: the line's share
// of the boleto issue fees, MTxCondPag, is the engine's MTxEmissaoBoleto, and
// its total MTotTxCondPag the engine's MTotTxEmissaoBoleto.
#pragma once

#include <QString>
#include <array>
#include <utility>
#include <vector>

#include "framework/base/datetime.h"

namespace margivo {

// The figures of one line after the call's rounding step. Money except
// MQtdeVendida (units) and the two percentages (12.5 means 12.5 %);
// MAquisicao and MOperacional are per unit.
struct FigurasItem {
  double MAquisicao = 0, MValorDaVenda = 0, MQtdeVendida = 0, MOperacional = 0, MCustoParcVd = 0,
         MComissao = 0, MImpostos = 0, MDescontoPV = 0, MTxCondPag = 0, MOutros = 0,
         MCustoTotVd = 0, MMargemBrtLcr = 0, MMargemOpLcr = 0, MPercLucroBrt = 0, MPercLucroOpe = 0;
  bool operator==(const FigurasItem&) const = default;
};

// The running totals, rounded to two decimals after every call. On the order
// path MTotComissao is only rounded, never added to; on the quote path it is
// an input, the quote's whole commission. MTotPercLucroBrt/Ope relate the
// running margins to the total of the document calculated last.
struct TotaisRentabilidade {
  double MTotCustoParcVd = 0, MTotValorDaVenda = 0, MTotComissao = 0, MTotImpostos = 0,
         MTotDescontoPV = 0, MTotTxCondPag = 0, MTotOutros = 0, MTotCustoTotVd = 0,
         MTotMargemBrtLcr = 0, MTotMargemOpLcr = 0, MTotPercLucroBrt = 0, MTotPercLucroOpe = 0;
  bool operator==(const TotaisRentabilidade&) const = default;
};

// What a call's caller hands the engine besides the document's rows.
struct EntradaCalculo {
  // "Ped" (a sales order), "Orc" (a quote); anything else runs only the
  // rounding step.
  QString VfOrcamentoOuPedido = QStringLiteral("Ped");
  // "Produto", "Frete", "TaxaServico" (quotes), anything else: no line values.
  QString VfOpcaoDeCalculo = QStringLiteral("Produto");
  // Operating-cost, tax and other-costs percentages.
  double VfCustoOp = 0, VfCustoVd = 0, VfCustoFn = 0;
  // Installment amounts and due dates (seven entries; missing ones count as
  // empty). The call works on its own copies.
  std::vector<double> VfVlrParcelas;
  std::vector<TDateTime> VfDtParcelas;
  // The order's trade-in credit, taken off its closing discount.
  double MTotTroca = 0;
  bool operator==(const EntradaCalculo&) const = default;
};

// One call of the order path: its option ("Produto" or "Frete"), the row's
// order and product, and the line's figures after the call.
struct ItemCalculado {
  QString opcao;
  QString CODEMPRESA, TIPOPEDIDO, CODPEDIDO, CODPROD, CODGRADE;
  FigurasItem figuras;
};

// Field names in their report order, for renderers and for code that walks
// every figure.
inline constexpr std::array<std::pair<const char*, double FigurasItem::*>, 15> kCamposItem{{
    {"MAquisicao", &FigurasItem::MAquisicao},
    {"MValorDaVenda", &FigurasItem::MValorDaVenda},
    {"MQtdeVendida", &FigurasItem::MQtdeVendida},
    {"MOperacional", &FigurasItem::MOperacional},
    {"MCustoParcVd", &FigurasItem::MCustoParcVd},
    {"MComissao", &FigurasItem::MComissao},
    {"MImpostos", &FigurasItem::MImpostos},
    {"MDescontoPV", &FigurasItem::MDescontoPV},
    {"MTxCondPag", &FigurasItem::MTxCondPag},
    {"MOutros", &FigurasItem::MOutros},
    {"MCustoTotVd", &FigurasItem::MCustoTotVd},
    {"MMargemBrtLcr", &FigurasItem::MMargemBrtLcr},
    {"MMargemOpLcr", &FigurasItem::MMargemOpLcr},
    {"MPercLucroBrt", &FigurasItem::MPercLucroBrt},
    {"MPercLucroOpe", &FigurasItem::MPercLucroOpe},
}};
inline constexpr std::array<std::pair<const char*, double TotaisRentabilidade::*>, 12>
    kCamposTotais{{
        {"MTotCustoParcVd", &TotaisRentabilidade::MTotCustoParcVd},
        {"MTotValorDaVenda", &TotaisRentabilidade::MTotValorDaVenda},
        {"MTotComissao", &TotaisRentabilidade::MTotComissao},
        {"MTotImpostos", &TotaisRentabilidade::MTotImpostos},
        {"MTotDescontoPV", &TotaisRentabilidade::MTotDescontoPV},
        {"MTotTxCondPag", &TotaisRentabilidade::MTotTxCondPag},
        {"MTotOutros", &TotaisRentabilidade::MTotOutros},
        {"MTotCustoTotVd", &TotaisRentabilidade::MTotCustoTotVd},
        {"MTotMargemBrtLcr", &TotaisRentabilidade::MTotMargemBrtLcr},
        {"MTotMargemOpLcr", &TotaisRentabilidade::MTotMargemOpLcr},
        {"MTotPercLucroBrt", &TotaisRentabilidade::MTotPercLucroBrt},
        {"MTotPercLucroOpe", &TotaisRentabilidade::MTotPercLucroOpe},
    }};

}  // namespace margivo
