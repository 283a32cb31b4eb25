/*
 * Reads and writes the billing values through the PreferencesStore, which is looked up anew on
 * each call and not kept. Reads hide a missing store behind a default, while the write reports it
 * as a Failure.
 */
#include "app/core/services/billing_settings_service.h"

#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"

double BillingSettingsService::getPricePerPage() {
  const PreferencesStore* prefs = ServiceLocator::tryGet<PreferencesStore>();
  // A missing store and a missing value both end up as nullopt, so one value_or serves both.
  return (prefs ? prefs->getDouble(QString::fromLatin1(kPricePerPageKey)) : std::nullopt).value_or(0.0);
}

Result<void> BillingSettingsService::setPricePerPage(double price) {
  PreferencesStore* prefs = ServiceLocator::tryGet<PreferencesStore>();
  if (!prefs) return Failure{GenericError(QStringLiteral("Failed to save the price per page: preferences store unavailable"))};
  if (!prefs->setDouble(QString::fromLatin1(kPricePerPageKey), price))
    return Failure{GenericError(QStringLiteral("Failed to save the price per page: the preferences store refused the value"))};
  return Result<void>::success();
}

QString BillingSettingsService::getCurrency() {
  const PreferencesStore* prefs = ServiceLocator::tryGet<PreferencesStore>();
  return (prefs ? prefs->getString(QString::fromLatin1(kCurrencyKey)) : std::nullopt).value_or(QStringLiteral("₪"));
}
