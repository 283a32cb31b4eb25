// The price per printed page and the currency sign of cost estimates, kept in
// the preferences store. Here rather than in a feature: the print action
// prices each print with it, the statistics show it and the home page edits it.
#pragma once

#include <QString>

#include "app/core/models/result.h"

class BillingSettingsService {
 public:
  BillingSettingsService() = delete;

  static constexpr const char* kPricePerPageKey = "billing_price_per_page_v1";
  static constexpr const char* kCurrencyKey = "billing_currency_v1";

  // 0.0 when absent, of another kind, or without a store.
  static double getPricePerPage();
  // Failure when there is no store or it refuses the value (a price that is not finite).
  static Result<void> setPricePerPage(double price);
  // "₪" when absent, of another kind, or without a store. Nothing writes it.
  static QString getCurrency();
};
