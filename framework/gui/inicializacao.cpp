#include "framework/gui/inicializacao.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "desktop/desktop.h"
#include "framework/base/shutdown.h"
#include "framework/db/fbclient.h"
#include "framework/gui/mensagens.h"
#include "framework/sessao/conexao.h"
#include "framework/sessao/config.h"
#include "framework/sessao/mensagemerro.h"

namespace margivo {

namespace {

// How long a connection may take before the window that says so shows: a
// local file or a server nearby answer sooner, and nothing flashes by.
constexpr int kMostraConexaoMs = 400;

// Says what the start-up is connecting to while it waits, with a bar that
// moves, so that a slow or silent server does not look like a program that
// never started.
class JanelaConectando final : public QWidget {
 public:
  explicit JanelaConectando(const QString& texto)
      : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("ConectandoGadget"));
    setWindowTitle(QStringLiteral("Margivo: conectando"));
    auto* layout = new QVBoxLayout(this);
    auto* rotulo = new QLabel(texto, this);
    rotulo->setObjectName(QStringLiteral("TextoConectando"));
    rotulo->setWordWrap(true);
    layout->addWidget(rotulo);
    auto* barra = new QProgressBar(this);
    barra->setRange(0, 0);  // busy: the wait has no known length
    barra->setTextVisible(false);
    layout->addWidget(barra);
    setFixedWidth(420);
  }
};

// Runs `conecta` on a thread of its own while the screen's thread keeps its
// events going, showing JanelaConectando after kMostraConexaoMs. Rethrows
// what `conecta` threw. When the end of the program is asked for meanwhile,
// `interrompe` is called and the thread is waited for: an attempt the
// network holds ends at its own bounded wait, or the shutdown deadline ends
// the process first.
void conectaSemPararATela(const std::function<void()>& conecta,
                          const std::function<void()>& interrompe, const QString& texto) {
  std::atomic<bool> terminou{false};
  std::exception_ptr erro;
  QEventLoop espera;
  std::thread trabalho([&] {
    try {
      conecta();
    } catch (...) {
      erro = std::current_exception();
    }
    terminou = true;
    QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
  });
  std::unique_ptr<JanelaConectando> janela;
  QTimer mostra;
  mostra.setSingleShot(true);
  QObject::connect(&mostra, &QTimer::timeout, [&] {
    janela = std::make_unique<JanelaConectando>(texto);
    janela->show();
  });
  mostra.start(kMostraConexaoMs);
  // A signal ends every event loop (sinais.h); only the end of the program
  // or of the attempt ends this wait.
  while (!terminou && !shutdownRequested()) espera.exec();
  mostra.stop();
  janela.reset();
  if (!terminou) interrompe();
  trabalho.join();
  if (erro) std::rethrow_exception(erro);
}

}  // namespace

TInicializacao::TInicializacao(const QWidget& Form, const QString& SecaoIni,
                               const QString& SiglaGgt) {
  Inicia(Form.objectName(), SecaoIni, SiglaGgt);
}

TInicializacao::~TInicializacao() = default;

void TInicializacao::Inicia(const QString& NomeForm, const QString& SecaoIni,
                            const QString& SiglaGgt) {
  trava_ = desktop().VerificaExeAberto(NomeForm);
  if (!trava_) {
    resultado_ = TResultadoInicio::OutraCopia;
    return;
  }

  // The end of the program asked for (a signal) while the start-up runs:
  // whatever comes next is skipped, a box open is closed by the signal.
  const auto interrompido = [this] {
    if (!shutdownRequested()) return false;
    resultado_ = TResultadoInicio::Interrompido;
    FIniciandoGadget = false;
    return true;
  };
  if (interrompido()) return;

  if (!QFileInfo::exists(CaminhoArquivoConfig())) {
    MostraMensagem(TipoMensagem::Aviso, QString::fromUtf8(kMsgGadgetsNaoConfiguradas));
    resultado_ = TResultadoInicio::ArquivoAusente;
    interrompido();
    return;
  }
  try {
    FConfiguracao = std::make_unique<TConfig>(SecaoIni);
    FConfiguracao->CarregarIni();
  } catch (...) {
    // A file that exists but cannot be read: nothing to start with.
    FConfiguracao.reset();
    MostraErro(std::current_exception());
    resultado_ = TResultadoInicio::ErroConfiguracao;
    interrompido();
    return;
  }

  TConfig& c = *FConfiguracao;
  if (c.CaminhoBanco.isEmpty() || c.Usuario.isEmpty() || c.Senha.isEmpty()) {
    MostraMensagem(TipoMensagem::Aviso, QString::fromUtf8(kMsgBancoNaoInformado));
    resultado_ = TResultadoInicio::ConfiguracaoIncompleta;
    interrompido();
    return;
  }
  if (interrompido()) return;

  bool conectado = false;
  std::optional<DatabaseError> motivo;
  try {
    // The client library is loaded here, at the first connection: without
    // it the user learns which library is missing, not just that the
    // database could not be reached.
    firebirdMaster();
    FConexao = std::make_unique<TConexao>();
    FConexao->setConfiguracao(c.LocRem, c.Protocolo, c.Servidor, c.CaminhoBanco, c.Usuario,
                              c.Senha);
    TConexao* conexao = FConexao.get();
    conectaSemPararATela([conexao] { conexao->conectarBanco(); },
                         [conexao] { conexao->interrupt(); },
                         QStringLiteral("Conectando a%1…").arg(descreveBanco(c)));
    conectado = true;
  } catch (const ClientLibraryError& erro) {
    FConexao.reset();
    MostraMensagem(TipoMensagem::Erro, erro.message(), erro.details());
    resultado_ = TResultadoInicio::ClienteAusente;
    interrompido();
    return;
  } catch (const DatabaseError& erro) {
    motivo = erro;
  } catch (...) {
    // The box below names the database and what to check.
  }
  // Attempts cut short by the end of the program are no failure to report.
  if (interrompido()) {
    FConexao.reset();
    return;
  }
  if (!conectado) {
    FConexao.reset();
    // Which database, why, and what to check; the database's own words go to
    // the details.
    const MensagemErro mensagem = descreveFalhaDeConexao(c, motivo ? &*motivo : nullptr);
    MostraMensagem(TipoMensagem::Simples, mensagem.texto, mensagem.detalhes);
    resultado_ = TResultadoInicio::FalhaConexao;
    interrompido();
    return;
  }

  c.InstanciaVariaveis(SiglaGgt);
  try {
    c.SalvarIni();
  } catch (...) {
    // The defaults hold in memory for this run; the user learns why the file
    // did not take them.
    MostraErro(std::current_exception());
  }
  FIniciandoGadget = true;
  resultado_ = TResultadoInicio::Sucesso;
  interrompido();
}

bool TInicializacao::deveEncerrar() const noexcept {
  return resultado_ != TResultadoInicio::Sucesso;
}

int TInicializacao::codigoDeSaida() const noexcept {
  switch (resultado_) {
    case TResultadoInicio::Sucesso:
    case TResultadoInicio::ConfiguracaoIncompleta:
    case TResultadoInicio::OutraCopia:
    case TResultadoInicio::Interrompido:
      return 0;
    case TResultadoInicio::ArquivoAusente:
    case TResultadoInicio::ClienteAusente:
    case TResultadoInicio::FalhaConexao:
    case TResultadoInicio::ErroConfiguracao:
      break;
  }
  return 1;
}

}  // namespace margivo
