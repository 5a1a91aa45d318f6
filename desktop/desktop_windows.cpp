// The desktop layer on Windows: a named mutex, the Run keys (the machine's,
// else the user's), the notification area and the tool-window style. Built on
// Windows only.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>

#include "desktop/desktop.h"
#include "desktop/desktop_windows.h"
#include "desktop/trayicon.h"

namespace margivo {
namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN";

std::wstring wide(const QString& texto) { return texto.toStdWString(); }

QString systemMessage(LONG codigo) {
  wchar_t* texto = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(codigo), 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  QString r = n > 0 ? QString::fromWCharArray(texto, static_cast<int>(n)).trimmed()
                    : QStringLiteral("erro %1").arg(codigo);
  if (texto != nullptr) LocalFree(texto);
  return r;
}

// What to do when a Run key refuses a change.
const QString kVerifiquePermissao = QStringLiteral(
    "Verifique se o usuário tem permissão de administrador para alterar essa chave (ou "
    "peça ao responsável pelo computador)");

// The Run keys whose writes fail as refused (detail::recusaChavesRunParaTestes).
bool recusaMaquina = false;
bool recusaUsuario = false;

QString nomeDaChave(HKEY raiz) {
  return (raiz == HKEY_LOCAL_MACHINE ? QStringLiteral("HKEY_LOCAL_MACHINE\\")
                                     : QStringLiteral("HKEY_CURRENT_USER\\")) +
         QString::fromWCharArray(kRunKey);
}

// Whether value `nome` is under `raiz`'s Run key (read rights are everyone's).
bool temValor(HKEY raiz, const std::wstring& nome) {
  HKEY chave = nullptr;
  if (RegOpenKeyExW(raiz, kRunKey, 0, KEY_QUERY_VALUE, &chave) != ERROR_SUCCESS) return false;
  const LONG r = RegQueryValueExW(chave, nome.c_str(), nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(chave);
  return r == ERROR_SUCCESS;
}

// Writes value `nome` with `dados` under `raiz`'s Run key, or removes it
// (`dados` null; a value that is not there is removed already). Returns the
// system's code.
LONG gravaValor(HKEY raiz, const std::wstring& nome, const std::wstring* dados) {
  const bool recusada = raiz == HKEY_LOCAL_MACHINE ? recusaMaquina : recusaUsuario;
  // Nothing to remove needs no rights.
  if (dados == nullptr && !temValor(raiz, nome)) return ERROR_SUCCESS;
  if (recusada) return ERROR_ACCESS_DENIED;
  HKEY chave = nullptr;
  // The user's Run key may not exist yet.
  LONG r = RegCreateKeyExW(raiz, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &chave, nullptr);
  if (r != ERROR_SUCCESS) return r;
  if (dados != nullptr) {
    r = RegSetValueExW(chave, nome.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(dados->c_str()),
                       static_cast<DWORD>((dados->size() + 1) * sizeof(wchar_t)));
  } else {
    r = RegDeleteValueW(chave, nome.c_str());
    if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
  }
  RegCloseKey(chave);
  return r;
}

// The mutex stays owned by this process until it ends or the lock is
// released.
class MutexInstanceLock final : public InstanceLock {
 public:
  explicit MutexInstanceLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexInstanceLock() override {
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }
  MutexInstanceLock(const MutexInstanceLock&) = delete;
  MutexInstanceLock& operator=(const MutexInstanceLock&) = delete;

 private:
  HANDLE mutex_;
};

class WindowsDesktop final : public detail::DesktopWithTrayIcon {
 public:
  std::unique_ptr<InstanceLock> VerificaExeAberto(const QString& NomeForm) override {
    const std::wstring nome = wide(NomeForm);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nome.c_str());
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(mutex);
      return nullptr;
    }
    // No handle at all: the program goes on as the only copy.
    return std::make_unique<MutexInstanceLock>(mutex);
  }

  void IniciarComWindows(const QString& Gadget, bool Adicionar) override {
    const std::wstring nome = wide(Gadget);
    const QString maquina = nomeDaChave(HKEY_LOCAL_MACHINE);
    const QString usuario = nomeDaChave(HKEY_CURRENT_USER);
    if (Adicionar) {
      // The program's folder, its name without extension and ".exe". A
      // registry value is written whole or not at all.
      const QFileInfo programa(QCoreApplication::applicationFilePath());
      const std::wstring dados = wide(QDir::toNativeSeparators(programa.absolutePath()) + u'\\' +
                                      programa.completeBaseName() + QStringLiteral(".exe"));
      // The machine-wide key first; a user without administrator rights may
      // not write it, and then the user's own key starts the program at
      // this user's logon, without a word.
      const LONG r = gravaValor(HKEY_LOCAL_MACHINE, nome, &dados);
      if (r == ERROR_SUCCESS) return;
      if (r != ERROR_ACCESS_DENIED)
        throw DesktopError(QStringLiteral("Não foi possível gravar o valor \"%1\" da chave de "
                                          "início automático \"%2\"; o valor anterior foi "
                                          "mantido. %3; o valor é gravado de novo a cada início "
                                          "do programa.")
                               .arg(Gadget, maquina, kVerifiquePermissao),
                           systemMessage(r));
      const LONG rUsuario = gravaValor(HKEY_CURRENT_USER, nome, &dados);
      if (rUsuario == ERROR_SUCCESS) return;
      throw DesktopError(
          QStringLiteral("Não foi possível gravar o valor \"%1\" da chave de início automático "
                         "\"%2\" nem da \"%3\": o programa não iniciará sozinho no logon. %4; "
                         "o valor é gravado de novo a cada início do programa.")
              .arg(Gadget, maquina, usuario, kVerifiquePermissao),
          QStringLiteral("%1: %2\n%3: %4")
              .arg(maquina, systemMessage(r), usuario, systemMessage(rUsuario)));
    }
    // From both keys: the value may be under either, by the rights of the
    // user who started the program last. Each is tried whatever the other
    // did; the first refusal is the box.
    LONG erro = ERROR_SUCCESS;
    HKEY recusada = nullptr;
    for (HKEY raiz : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      const LONG r = gravaValor(raiz, nome, nullptr);
      if (r != ERROR_SUCCESS && erro == ERROR_SUCCESS) {
        erro = r;
        recusada = raiz;
      }
    }
    if (erro == ERROR_SUCCESS) return;
    throw DesktopError(QStringLiteral("Não foi possível remover o valor \"%1\" da chave de "
                                      "início automático \"%2\": o programa continuará a "
                                      "iniciar sozinho no logon. %3.")
                           .arg(Gadget, nomeDaChave(recusada), kVerifiquePermissao),
                       systemMessage(erro));
  }

  void EscondeBarraTarefa(QWidget* Form) override {
    if (Form == nullptr) return;
    const HWND janela = reinterpret_cast<HWND>(Form->winId());
    const LONG_PTR estilo = GetWindowLongPtrW(janela, GWL_EXSTYLE);
    if ((estilo & WS_EX_TOOLWINDOW) != 0) return;  // already off the taskbar: nothing blinks
    // The shell notices the new style only when the window is shown again.
    // Hidden and shown through Qt, never by ShowWindow behind its back: a
    // translucent window is a layered one, which the system never asks to
    // paint (no WM_PAINT); Qt counts it as on the screen again only when it
    // shows it itself. Shown by ShowWindow alone, it stayed "not exposed"
    // for Qt, which then never drew on it again: the panel kept its first
    // picture, without a figure, for as long as the program ran.
    const bool visivel = Form->isVisible();
    if (visivel) Form->hide();
    Sleep(125);
    SetWindowLongPtrW(janela, GWL_EXSTYLE, estilo | WS_EX_TOOLWINDOW);
    if (visivel) Form->show();
  }

  void setAlwaysOnTop(QWidget* Form, bool onTop) override {
    if (Form == nullptr) return;
    const Qt::WindowFlags atuais = Form->windowFlags();
    if (atuais.testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    Qt::WindowFlags novas = atuais;
    novas.setFlag(Qt::WindowStaysOnTopHint, onTop);
    Form->overrideWindowFlags(novas);
    SetWindowPos(reinterpret_cast<HWND>(Form->winId()), onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0,
                 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
};

}  // namespace

namespace detail {

void recusaChavesRunParaTestes(bool maquina, bool usuario) {
  recusaMaquina = maquina;
  recusaUsuario = usuario;
}

}  // namespace detail

Desktop& desktop() {
  // Never destroyed: its notification icon must not outlive the application
  // object in a destructor that runs after main().
  static WindowsDesktop* instancia = new WindowsDesktop;
  return *instancia;
}

}  // namespace margivo
