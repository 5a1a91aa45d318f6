#include "gadget/dados/atualizacao.h"

#include <QElapsedTimer>

#include "engine/dmrent.h"
#include "framework/base/funcoes.h"
#include "framework/db/database.h"
#include "framework/sessao/conexao.h"
#include "framework/sessao/config.h"
#include "framework/sessao/nomefilial.h"
#include "gadget/dados/errosatualizacao.h"
#include "gadget/dados/figuraspainel.h"
#include "gadget/dados/incremental.h"
#include "gadget/dados/leituracompleta.h"
#include "gadget/dados/periodo.h"

namespace margivo {

TAtualizacaoRentabilidade::TAtualizacaoRentabilidade(TConexao& conexao, TConfig& config)
    : VlrParcelas(kNumParcelas, 0.0),
      DtParcelas(kNumParcelas, 0.0),
      conexao_(&conexao),
      config_(&config),
      incremental_(std::make_shared<TAtualizacaoIncremental>()) {}

void TAtualizacaoRentabilidade::setMemoria(std::shared_ptr<TAtualizacaoIncremental> memoria) {
  if (memoria) incremental_ = std::move(memoria);
}

TAtualizacaoRentabilidade::~TAtualizacaoRentabilidade() = default;

QDate TAtualizacaoRentabilidade::Hoje() const {
  if (hojeFixo_.isValid()) return hojeFixo_;
  if (hojeDaAtualizacao_.isValid()) return hojeDaAtualizacao_;
  return QDate::currentDate();
}

void TAtualizacaoRentabilidade::ZeraVariaveis() {
  totais = TotaisRentabilidade{};
  MTotOperacional = 0;
}

void TAtualizacaoRentabilidade::LimpaCampos(ResultadoAtualizacao& resultado) {
  limpaFiguras(resultado);
}

void TAtualizacaoRentabilidade::IniciarGadget(ResultadoAtualizacao& resultado,
                                              const OpcoesAtualizacao& opcoes) {
  resultado = ResultadoAtualizacao{};
  // A refresh that fails leaves no memory: the next one reads the whole
  // period.
  struct EsqueceSeFalhar {
    TAtualizacaoIncremental& memoria;
    bool concluida = false;
    ~EsqueceSeFalhar() {
      if (!concluida) memoria.esquece();
    }
  } esquece{*incremental_};
  // One "today" for the whole refresh, so a refresh running across midnight
  // computes its period and its payment terms from the same day.
  hojeDaAtualizacao_ = hojeFixo_.isValid() ? hojeFixo_ : QDate::currentDate();
  TConfig& config = *config_;

  if (config.Empresa.isEmpty()) resultado.lblNomeFilial = QString::fromLatin1(kTodasAsFiliais);
  {
    // The database in use for this refresh only: in local mode the file is
    // attached here and let go at the end, so between refreshes other
    // programs can open it, and a file replaced or removed meanwhile is
    // met here.
    const ScopedAttachment emUso(*conexao_);
    Database& banco = emUso.database();
    // The branch's name on the refresh's own attachment: no second
    // connection, with its login, at every refresh.
    if (!config.Empresa.isEmpty()) {
      const QString nome = NomeFilial(config.Empresa, banco);
      resultado.filialNaoCadastrada = nome.isEmpty();
      resultado.lblNomeFilial = nome.isEmpty() ? FilialNaoCadastrada(config.Empresa) : nome;
    }

    AtualizaDatas(config, Hoje());
    resultado.DataInicial = config.DataInicial;
    resultado.DataFinal = config.DataFinal;
    if (std::optional<QString> legenda = LegendaPeriodo(config)) resultado.lblPeriodo = *legenda;
    const auto [data1, data2] = DatasDoPeriodo(config);
    resultado.datasInvertidas = data1 > data2;
    // The reference path runs every statement as the ERP's code does: its
    // text set, prepared, run and freed, once per look-up.
    struct ReusoDeInstrucoes {
      Database& banco;
      const bool antes;
      ReusoDeInstrucoes(Database& b, bool reusa) : banco(b), antes(b.reusesStatements()) {
        banco.setReusesStatements(reusa);
      }
      ~ReusoDeInstrucoes() { banco.setReusesStatements(antes); }
    } reuso(banco, opcoes.caminhoRapido);

    EntradaCalculo entrada;
    entrada.VfCustoOp = MCustoOp;
    entrada.VfCustoVd = MCustoVd;
    entrada.VfCustoFn = MCustoFn;
    entrada.VfVlrParcelas = VlrParcelas;
    entrada.VfDtParcelas = DtParcelas;
    // The gadget keeps no trade-in table, so an order's trade-in credit is 0.
    entrada.MTotTroca = 0;
    const PedidoLeitura pedido{banco,
                               {banco.name(), config.Usuario, config.Empresa, config.MostraPedidos,
                                data1, data2, Hoje(), std::move(entrada), opcoes.guardarItens},
                               config.Senha,
                               opcoes};
    const ChaveLeitura& chave = pedido.chave;

    // A memory is kept and used only while it pays for this key.
    const bool pedeIncremental = opcoes.caminhoRapido && opcoes.incremental;
    const bool incremental = pedeIncremental && incremental_->compensa(chave);
    ZeraVariaveis();
    QElapsedTimer custo;
    custo.start();
    if (incremental && incremental_->le(pedido, figuras, resultado)) {
      incremental_->registraCusto(chave, true, custo.elapsed());
    } else {
      // The whole period, recorded for the next refresh while a memory pays.
      TLeituraCompleta completa(incremental ? incremental_.get() : nullptr);
      completa.le(pedido, figuras, resultado);
      if (pedeIncremental) {
        if (!incremental) incremental_->esquece();
        incremental_->registraCusto(chave, false, completa.custoMs());
      }
    }
    totais = resultado.totais;
  }

  LimpaCampos(resultado);
  if (resultado.rows > 0) escreveFiguras(totais, resultado);
  esquece.concluida = true;
}

}  // namespace margivo
