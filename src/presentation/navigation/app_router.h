#pragma once

#include "presentation/router/router.h"

#include <memory>

namespace kivoru {

class ProviderContainer;

// The application's route table:
//
//   /                          SplashScreen
//   /home                      HomeScreen
//   /board/:boardId            BoardScreen (page key "board-<id>")
//     edit                     BoardEditScreen, over the board
//     settings                 BoardSettingsScreen, over the board
//   /settings                  AppSettingsScreen
//   /settings/image-packs      always redirects to /settings
//   /login                     LoginScreen
//   /register                  RegisterScreen
//   /forgot-password           ForgotPasswordScreen
//   /update-required           UpdateRequiredScreen
//   /create                    BoardCreateScreen
//   /manage-patients           ManagePatientsScreen
//     :rid                     PatientWorkspaceScreen, over the patients
//   /admin-users/:uid          AdminUserBoardsScreen (administrators only)
//   /inspect-board/:boardId    BoardScreen of the inspection store (page key
//                              "inspect-board-<id>"; administrators only)
//
// Until appInitialized is set, every location but "/", "/login", "/register" and
// "/forgot-password" leads to "/". After it, the two administrator routes lead to "/home"
// unless the signed-in session is an administrator's. Screens and the redirect read the
// providers of `container`, which must outlive the router.
std::unique_ptr<Router> createAppRouter(ProviderContainer &container);

// The process-wide router, made on the first call with the application's container and
// never replaced. Throws std::logic_error when called again with another container.
Router &appRouter(ProviderContainer &container);
// The process-wide router once made; throws std::logic_error before.
Router &appRouter();

} // namespace kivoru
